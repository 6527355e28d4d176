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

  // The text the library was opened with.
  const std::string& file() const { return file_; }
  // The full path of the file the loader actually opened: for a bare name, where the system's
  // library search found it; for a path, that path made absolute against the current directory
  // of the moment it was opened. Should the loader not say, the text it was opened with.
  const std::string& path() const { return path_; }

 private:
  SharedLibrary(void* handle, std::string file, std::string path)
      : handle_(handle), file_(std::move(file)), path_(std::move(path)) {}
  void close();

  void* handle_ = nullptr;
  std::string file_;
  std::string path_;
};

}  // namespace ql
