// Reading the host's files and replacing the files the user saves, on a
// throw-away home directory.
#include "host/file_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/temp_home.h"

namespace fs = std::filesystem;
using zindra::FileStoreError;
using zindra::testing::TempHome;

namespace {

// Binary mode and stream iterators keep every byte, line ends and NULs included. A file that
// cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putFile(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// Turns a refusal into its message so that tests can compare whole texts. Only FileStoreError is
// caught, so an exception of another type still fails the test, and "(no error)" never matches an
// expected message.
template <typename Operation>
std::string errorOf(Operation operation) {
  try {
    operation();
  } catch (const FileStoreError& error) {
    return error.what();
  }
  return "(no error)";
}

}  // namespace

TEST(FileStore, ReadingRefusesWhatIsNoPlainFileOrTooLargeAndLeavesItAsItIs) {
  TempHome home;
  fs::create_directories(home.dataDir());
  const fs::path file = home.dataDir() / "archive.json";
  {
    SCOPED_TRACE("a link to a device that never ends");
    fs::create_symlink("/dev/zero", file);
    // The limit is 1 MiB, but the kind of file has to be settled before reading: a device reports
    // no useful size, and this one would supply bytes for ever.
    const std::string error = errorOf([&] { zindra::readRegularFile(file, 1 << 20); });
    EXPECT_NE(error.find("不是普通文件"), std::string::npos) << error;
    EXPECT_NE(error.find("原样"), std::string::npos) << error;
    // is_symlink() looks at the link itself, so this shows that the refusal did not replace it.
    EXPECT_TRUE(fs::is_symlink(file));
    fs::remove(file);
  }
  {
    SCOPED_TRACE("a pipe nobody writes to");
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that opened it
    // plainly would hang the test here instead of failing it.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_NE(errorOf([&] { zindra::readRegularFile(file, 1 << 20); }).find("不是普通文件"), std::string::npos);
    fs::remove(file);
  }
  {
    SCOPED_TRACE("one byte over the limit");
    putFile(file, "[");
    fs::resize_file(file, (std::size_t{64} << 20) + 1);  // sparse: costs no disk
    const std::string error = errorOf([&] { zindra::readRegularFile(file, std::size_t{64} << 20); });
    EXPECT_NE(error.find("超过 64 MB"), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(file), (std::size_t{64} << 20) + 1);
    // The limit is inclusive: 67108864 bytes are read in full, while the 67108865 bytes tried
    // above were refused.
    fs::resize_file(file, std::size_t{64} << 20);
    EXPECT_EQ(zindra::readRegularFile(file, std::size_t{64} << 20).size(), std::size_t{64} << 20);
  }
  fs::remove(file);
  // A folder gets the system's own error text in the message, unlike the link to a device and the
  // pipe above, which are reported as no plain file.
  fs::create_directory(file);
  EXPECT_EQ(errorOf([&] { zindra::readRegularFile(file, 1 << 20); }),
            "没法读取 " + file.string() + "（Is a directory (os error 21)）");
}

TEST(FileStore, WriteFileCreatesMissingFoldersAndReplacesExistingFiles) {
  TempHome home;
  const fs::path brief = home.dir() / "Briefs" / "2024" / "Zindra-MY-空气炸锅.md";
  zindra::writeFile(brief.string(), "# Zindra brief：空气炸锅 · 马来西亚\n\n很长的旧内容");
  // The second text is shorter than the first, so any bytes left over from the old contents would
  // show in the comparison. The first call also had to create both folders.
  zindra::writeFile(brief.string(), "# new");
  EXPECT_EQ(readFile(brief), "# new");

  // A name at the system's length limit must not fail for want of room in
  // any temporary name.
  const fs::path longName = home.dir() / (std::string(252, 'n') + ".md");
  // 252 letters and ".md" make 255 bytes, the usual limit for one name on Linux. A temporary name
  // formed by adding anything to this one would be too long.
  zindra::writeFile(longName.string(), "long");
  EXPECT_EQ(readFile(longName), "long");

  // A link the user keeps in place of the file stays a link to the new text.
  const fs::path target = home.dir() / "real.md";
  putFile(target, "old");
  fs::create_symlink(target, home.dir() / "link.md");
  zindra::writeFile((home.dir() / "link.md").string(), "linked");
  EXPECT_TRUE(fs::is_symlink(home.dir() / "link.md"));
  EXPECT_EQ(readFile(target), "linked");
}

TEST(FileStore, WriteFileFailsWhenItsFolderCannotBeCreated) {
  TempHome home;
  putFile(home.dir() / "plain", "a file, not a folder");
  const std::string path = (home.dir() / "plain" / "sub" / "b.md").string();
  EXPECT_EQ(errorOf([&] { zindra::writeFile(path, "x"); }), "没法写入 " + path + "（Not a directory (os error 20)）");
  EXPECT_EQ(readFile(home.dir() / "plain"), "a file, not a folder");
}

TEST(FileStore, WriteIntoReadOnlyFolderIsDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root is never denied";
  TempHome home;
  const fs::path folder = home.dir() / "locked";
  putFile(folder / "brief.md", "kept");
  // Without write permission on the folder no entry can be created or renamed in it, though
  // brief.md itself is still writable. The denial expected below therefore comes from the folder,
  // not from the file.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(errorOf([&] { zindra::writeFile((folder / "brief.md").string(), "new"); }),
            "没法写入 " + (folder / "brief.md").string() + "（Permission denied (os error 13)）");
  // Gives the write permission back, without which the folder's contents could not be removed
  // later.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(readFile(folder / "brief.md"), "kept");
}

// Only a regular file (or a link to one) is ever replaced: a rename would
// turn a pipe, a socket or a device into a plain file, and the program
// reading the pipe or the system using the device would be the worse for it.
TEST(FileStore, WriteFileRefusesWhatIsNoRegularFileAndLeavesItAsItIs) {
  TempHome home;
  const fs::path pipe = home.dir() / "pipe.md";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path socketPath = home.dir() / "socket.md";
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding is what creates the socket's entry in the file system; nothing needs to listen on it
  // for this test.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const fs::path linkToPipe = home.dir() / "link.md";
  fs::create_symlink(pipe, linkToPipe);
  const fs::path device = home.dir() / "full";
  // Creating a device node takes privileges an ordinary user lacks, so the device case joins the
  // table only when this call succeeded.
  const bool madeDevice = ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0;
  struct Case {
    fs::path path;
    std::string kind;
    fs::file_type type;
  };
  // The link is expected to be reported as a pipe: the kind named in the message is that of the
  // file the path leads to, not of the link.
  std::vector<Case> cases = {{pipe, "管道", fs::file_type::fifo},
                             {socketPath, "套接字", fs::file_type::socket},
                             {linkToPipe, "管道", fs::file_type::fifo},
                             {home.dir(), "文件夹", fs::file_type::directory}};
  if (madeDevice) cases.push_back({device, "设备", fs::file_type::character});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(errorOf([&] { zindra::writeFile(c.path.string(), "brief"); }),
              "没法写入 " + c.path.string() + "（那里是" + c.kind + "，不是普通文件；没有改动它）");
    // status() follows links, so the link's row checks that the pipe behind it is still a pipe.
    EXPECT_EQ(fs::status(c.path).type(), c.type);
  }
  ::close(listener);

  // A NUL would end the path early, at another file.
  const std::string cut = (home.dir() / "brief.md").string() + std::string("\0.sh", 4);
  // The length 4 given with the literal keeps its leading NUL in the string; built without a
  // length it would be empty, and the path would be a valid one. A C call would see only the part
  // up to "brief.md", hence the check that follows.
  EXPECT_EQ(errorOf([&] { zindra::writeFile(cut, "brief"); }), "没法写入：路径里有空字符（NUL）。");
  EXPECT_FALSE(fs::exists(home.dir() / "brief.md"));
}

// A save cut short by a kill must leave a complete file: the old text or
// one of the new ones, never a truncated file.
TEST(FileStore, KilledSaveLeavesACompleteFile) {
  TempHome home;
  const std::string path = (home.dir() / "brief.md").string();
  const std::string old = "[\"old\"]";
  zindra::writeFile(path, old);
  // 32 MiB make each save last long enough for a kill to land inside it, and the different letters
  // make a mixture of both texts match neither.
  const std::string first(32 << 20, 'a');
  const std::string second(32 << 20, 'b');
  // The delays aim the kill at different moments. The file carries over from round to round, so
  // the old text can be found only as long as no save has completed.
  for (int delayMs : {1, 10, 30, 60}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        for (;;) {
          zindra::writeFile(path, first);
          zindra::writeFile(path, second);
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    ::usleep(delayMs * 1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child leaves its loop only when a save throws, and then exits with 1. Ending by a signal
    // proves it was still saving when the kill came.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process stopped by itself";
    const std::string now = readFile(path);
    EXPECT_TRUE(now == old || now == first || now == second) << "file of " << now.size() << " bytes";
  }
}

namespace {

// The pid of a process that has ended and been collected.
pid_t endedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Collecting the child before returning matters: until then its pid stays in use and the process
  // would still seem to exist.
  return child;
}

// Moves the file's modification time back by the given span, which spares the test any real
// waiting.
void age(const fs::path& path, std::chrono::minutes by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

}  // namespace

// Pending files are taken for abandoned only when their writer is gone and
// they have sat still for a while, or after a whole day whatever the writer.
TEST(FileStore, ASaveRemovesPendingFilesThatEarlierSavesAbandoned) {
  TempHome home;
  // This child sleeps until it is killed further down, so its pid belongs to a running process
  // throughout the save.
  pid_t live = ::fork();
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string dead = std::to_string(endedProcess());
  const std::string alive = std::to_string(live);
  const std::string own = std::to_string(::getpid());
  struct Case {
    std::string name;
    std::chrono::minutes age;
    bool removed;
  };
  // A dead writer's file goes after 60 minutes but stays after 1; a live writer's stays after 60
  // but goes after 2880, which is two days. This process's own file stays too. The last three rows
  // are names the save must not touch: one without a pid, one ending in a letter, and one
  // belonging to another file.
  const Case cases[] = {
      {".archive.json.tmp-" + dead + "-0-123", std::chrono::minutes(60), true},
      {".archive.json.tmp-" + dead + "-1-124", std::chrono::minutes(1), false},
      {".archive.json.tmp-" + alive + "-0-125", std::chrono::minutes(60), false},
      {".archive.json.tmp-" + alive + "-1-126", std::chrono::minutes(2 * 24 * 60), true},
      {".archive.json.tmp-" + own + "-9-127", std::chrono::minutes(60), false},
      {".archive.json.tmp-notes", std::chrono::minutes(2 * 24 * 60), false},
      {".archive.json.tmp-" + dead + "-0-12x", std::chrono::minutes(60), false},
      {".other.json.tmp-" + dead + "-0-128", std::chrono::minutes(60), false},
  };
  for (const Case& c : cases) {
    putFile(home.dataDir() / c.name, "half a save");
    // The time is set after writing, since writing would set it to now again.
    age(home.dataDir() / c.name, c.age);
  }
  // An ordinary save of archive.json is what triggers the removal; no separate cleanup is called.
  zindra::writeFile((home.dataDir() / "archive.json").string(), "[]");
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(home.dataDir() / c.name), c.removed) << c.name;
  EXPECT_EQ(readFile(home.dataDir() / "archive.json"), "[]");
}

TEST(FileStore, ADataDirectoryLinkToNowhereIsNamedAsSuch) {
  TempHome home;
  fs::create_directories(home.dataDir().parent_path());
  // A link may be created to a target that does not exist. The message has to name both the link
  // and the place it points to, so that the user can see which folder is gone.
  fs::create_symlink(home.dir() / "moved-away", home.dataDir());
  std::string error = errorOf([&] { zindra::writeFile((home.dataDir() / "archive.json").string(), "[]"); });
  EXPECT_NE(error.find(home.dataDir().string()), std::string::npos) << error;
  EXPECT_NE(error.find((home.dir() / "moved-away").string()), std::string::npos) << error;
  EXPECT_NE(error.find("不存在"), std::string::npos) << error;
}
