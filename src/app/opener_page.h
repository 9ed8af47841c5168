#pragma once
// What `zindra serve` hands the browser opener in place of its address. The
// address carries the launch token, and a program's command line is open to
// every user of the machine, so the opener gets the path of a small page
// instead: readable by its owner alone, leading on to the address, removed
// when the server stops.
#include <filesystem>
#include <string>

namespace zindra {

class OpenerPage {
 public:
  // Writes "serve-PORT.html" into the data directory. Throws FileStoreError.
  OpenerPage(const std::string& address, int port);
  ~OpenerPage();
  OpenerPage(const OpenerPage&) = delete;
  OpenerPage& operator=(const OpenerPage&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zindra
