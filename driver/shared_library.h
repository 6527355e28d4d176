// A shared library opened with dlopen and closed with dlclose when the owner goes away.
#pragma once

#include <string>
#include <utility>

#include "base/result.h"

namespace ql {

class SharedLibrary {
 public:
  // Opens `file` exactly as given to dlopen (a bare name goes through the system's library
  // search, a name with a slash is a path), resolving every symbol now and keeping them local.
  // A failure holds the loader's message.
  static Result<SharedLibrary> open(const std::string& file);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The address of an exported symbol, or nullptr when the library does not export it.
  void* symbol(const std::string& name) const;

  const std::string& file() const { return file_; }

 private:
  SharedLibrary(void* handle, std::string file) : handle_(handle), file_(std::move(file)) {}
  void close();

  void* handle_ = nullptr;
  std::string file_;
};

}  // namespace ql
