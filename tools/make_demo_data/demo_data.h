// The demo data generator: writes every data file the client needs that no Debian package
// supplies. Each group of files has its own writer; nothing comes from another game's data.
#pragma once

#include <string>

namespace demo {

// Writes a text file below the data folder, creating its folders.
void write_text(const std::string& data_dir, const std::string& name, const std::string& content);

void write_startup_files(const std::string& data_dir);
void write_icon(const std::string& data_dir);
// "textures/font.dds" and the other bitmap font textures, drawn from DejaVu fonts.
void write_font_textures(const std::string& data_dir);
// The English string files and "named_colours.xml".
void write_string_files(const std::string& data_dir);
// "textures/eye_candy.dds" (the particle atlas) and "textures/eye_candy_burn.dds".
void write_effect_textures(const std::string& data_dir);

}  // namespace demo
