#include "driver/shared_library.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>

namespace ql {
namespace {

std::string last_loader_error() {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string("unknown loader error");
}

// The loader's own record of the file behind a handle: the path its search found for a bare name,
// or the path it was given (possibly relative), made absolute here.
std::string loaded_path(void* handle, const std::string& file) {
  const link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
      map->l_name[0] == '\0') {
    return file;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(map->l_name, error);
  if (error) return map->l_name;
  return absolute.lexically_normal().string();
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const std::string& file) {
  // RTLD_NOW: a library with unresolved dependencies fails here, not at its first call.
  // RTLD_LOCAL: its symbols stay out of the global namespace of the process.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Failure{last_loader_error()};
  return SharedLibrary(handle, file, loaded_path(handle, file));
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      file_(std::move(other.file_)),
      path_(std::move(other.path_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    file_ = std::move(other.file_);
    path_ = std::move(other.path_);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  close();
}

void* SharedLibrary::symbol(const std::string& name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name.c_str());
}

void SharedLibrary::close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace ql
