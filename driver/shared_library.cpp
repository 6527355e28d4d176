#include "driver/shared_library.h"

#include <dlfcn.h>

namespace ql {
namespace {

std::string last_loader_error() {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string("unknown loader error");
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const std::string& file) {
  // RTLD_NOW: a library with unresolved dependencies fails here, not at its first call.
  // RTLD_LOCAL: its symbols stay out of the global namespace of the process.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Failure{last_loader_error()};
  return SharedLibrary(handle, file);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), file_(std::move(other.file_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    file_ = std::move(other.file_);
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
