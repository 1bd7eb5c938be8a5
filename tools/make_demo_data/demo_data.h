// The demo data generator: writes every data file the client needs that no Debian package
// supplies. Each group of files has its own writer; nothing comes from another game's data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// Writes a text file below the data folder, creating its folders.
void write_text(const std::string& data_dir, const std::string& name, const std::string& content);

// An uncompressed DDS file, 32 bits a pixel, from rows of red, green, blue and alpha bytes
// (top row first); creates its folders.
void write_dds(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

void write_startup_files(const std::string& data_dir);
void write_icon(const std::string& data_dir);
// "textures/font.dds" and the other bitmap font textures, drawn from DejaVu fonts.
void write_font_textures(const std::string& data_dir);
// The English string files and "named_colours.xml".
void write_string_files(const std::string& data_dir);
// The mouse pointer strip "textures/cursors.bmp", the window title-bar picture in
// "textures/gamebuttons.dds", the window shadow "textures/alphaborder.dds" and the
// harvestable and enterable object lists.
void write_interface_pictures(const std::string& data_dir);
// "sound/sound_config.xml", its Ogg Vorbis samples, a music loop and its playlist.
void write_sounds(const std::string& data_dir);

}  // namespace demo
