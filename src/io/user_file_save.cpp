// Atomic saving of user files; see the header for the guarantees.
#include "io/user_file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/logging.h"

namespace {

// The file that a save really replaces: the target itself, or for a symbolic link the file
// it names (followed through further links), so shared dotfiles keep their link.
std::string resolve_save_target(const char* path) {
  std::string target = path;
  // The bound ends a cycle of links, which would otherwise be followed for ever; after 16 steps
  // the path reached so far is used.
  for (int depth = 0; depth < 16; ++depth) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    char link[PATH_MAX];
    // readlink writes no terminating zero, so one byte of the buffer is kept free for it.
    ssize_t length = readlink(target.c_str(), link, sizeof(link) - 1);
    if (length <= 0) return target;
    link[length] = '\0';
    if (link[0] == '/') {
      target = link;
    } else {
      // A relative link counts from the folder that holds it: "/home/a/.rc" naming "dot/rc" gives
      // "/home/a/dot/rc".
      size_t slash = target.rfind('/');
      target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
  }
  return target;
}

std::string folder_of(const std::string& path) {
  // "a/b.txt" gives "a", "/b.txt" gives "/" and a bare "b.txt" gives ".".
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A rename is only durable once the folder entry itself is on disk.
bool sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems refuse fsync on folders; that is not a failed save.
  bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  close(fd);
  return ok;
}

}  // namespace

int save_user_file_with(const char* path, const std::function<bool(FILE* out)>& write, unsigned new_mode) {
  if (!path || !*path) {
    LOG_ERROR("Cannot save a user file without a name");
    errno = EINVAL;
    return -1;
  }
  const std::string target = resolve_save_target(path);
  // The temporary file shares the target's folder because rename cannot cross file systems.
  // mkostemp fills in the X's in place, so temp then holds the real name for the later rename or
  // unlink.
  std::string temp = target + ".tmp.XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    LOG_ERROR("Cannot save \"%s\": cannot create a temporary file beside it: %s", path, strerror(error));
    errno = error;
    return -1;
  }
  struct stat old_info;
  // mkostemp creates the file as 0600, so the wanted mode is set explicitly. The mask drops the
  // file type bits: 0100644 becomes 0644.
  mode_t mode = stat(target.c_str(), &old_info) == 0 ? (old_info.st_mode & 07777) : static_cast<mode_t>(new_mode);
  fchmod(fd, mode);

  FILE* out = fdopen(fd, "wb");
  if (!out) {
    int error = errno;
    // Until fdopen succeeds the descriptor has to be closed here; afterwards fclose closes it with
    // the stream.
    close(fd);
    unlink(temp.c_str());
    LOG_ERROR("Cannot save \"%s\": %s", path, strerror(error));
    errno = error;
    return -1;
  }
  bool ok = write(out);
  int error = ok ? 0 : (errno ? errno : EIO);
  // fflush must come first, as fsync sees only what has left the stream's buffer. Both precede the
  // rename, so the target's name never points at unsynced content.
  if (ok && (fflush(out) != 0 || fsync(fileno(out)) != 0)) {
    ok = false;
    error = errno;
  }
  // The stream is closed even after a failure, but the first error is the one reported.
  if (fclose(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    LOG_ERROR("Cannot save \"%s\", the old file is kept: %s", path, strerror(error));
    errno = error;
    return -1;
  }
  // The rename has already taken effect, so a failure here only warns and the save still counts as
  // done.
  if (!sync_folder(folder_of(target)))
    LOG_WARNING("Saved \"%s\" but its folder could not be synced: %s", path, strerror(errno));
  return 0;
}

int save_user_file(const char* path, const void* bytes, size_t size, unsigned new_mode) {
  return save_user_file_with(
      path, [&](FILE* out) { return size == 0 || fwrite(bytes, 1, size, out) == size; }, new_mode);
}

int append_user_file(const char* path, const void* bytes, size_t size, unsigned new_mode) {
  if (!path || !*path) return save_user_file(path, bytes, size, new_mode);
  std::string content;
  if (FILE* in = fopen(path, "rb")) {
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof(block), in)) > 0) content.append(block, n);
    // fread returns 0 at the end of the file and on an error alike; without this check a partly
    // read file would replace the whole one.
    const bool failed = ferror(in) != 0;
    fclose(in);
    if (failed) {
      LOG_ERROR("Cannot append to \"%s\": reading it failed, the file is kept as it was", path);
      errno = EIO;
      return -1;
    }
  } else if (errno != ENOENT) {
    const int error = errno;
    LOG_ERROR("Cannot append to \"%s\": %s", path, strerror(error));
    errno = error;
    return -1;
  }
  content.append(static_cast<const char*>(bytes), size);
  return save_user_file(path, content.data(), content.size(), new_mode);
}
