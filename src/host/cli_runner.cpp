#include "host/cli_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/errors.h"
#include "core/http.h"
#include "core/text.h"
#include "host/child_process.h"
#include "host/host_shutdown.h"
#include "host/key_variables.h"
#include "host/os_error.h"
#include "host/process_watchdog.h"
#include "host/temp_dir.h"

namespace zindra {

namespace {

const char* const badFileName = "本机 CLI 工作文件名不合法。";
const char* const timedOutText = "本机 CLI 超时。";

std::string outputOverLimit() {
  return "本机 CLI 的输出超过 " + byteLimitText(cliOutputLimit) + " 上限，已经停掉它。";
}

std::string answerFileOverLimit() {
  return "本机 CLI 的答案文件超过 " + byteLimitText(cliOutputLimit) + " 上限，没有读取。";
}

// A tool that closes its input early must show up as EPIPE from write(),
// never as a signal that ends the application.
void ignoreBrokenPipe() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// 0, or the errno of the failure.
int writeWholeFile(const std::filesystem::path& path, const std::string& contents) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return code;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return ::close(fd) == 0 ? 0 : errno;
}

// The answer file's text when it is a regular file that can be read and is
// valid UTF-8. The tool chose what stands there: a pipe must not block the
// run, a link to an endless device must not fill memory.
std::optional<std::string> readAnswerFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status{};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[64 * 1024];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    if (static_cast<std::size_t>(got) > cliOutputLimit - text.size()) {
      ::close(fd);
      throw CliRunError(answerFileOverLimit());
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!isValidUtf8(text)) return std::nullopt;
  return text;
}

// The text as valid UTF-8; the usual valid output is taken over without a copy.
std::string decodeUtf8(std::string&& raw) { return isValidUtf8(raw) ? std::move(raw) : sanitizeUtf8(raw); }

// Empty or white space only, deciding at the first visible character rather
// than trimming what may be megabytes of output. `text` is valid UTF-8.
bool isBlank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (!isUnicodeWhiteSpace(c)) return false;
    i += length;
  }
  return true;
}

std::string withClipped(const std::string& message, const std::string& text) { return message + clip(text); }

}  // namespace

const std::string& safeFileName(const std::string& name) {
  bool plain = !name.empty() && name.find("..") == std::string::npos;
  for (char c : name) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                   c == '-' || c == '_';
    if (!allowed) plain = false;
  }
  if (!plain) throw CliRunError(badFileName);
  return name;
}

std::string clip(const std::string& text) {
  std::string trimmed = trimWhite(text);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if ((static_cast<unsigned char>(trimmed[i]) & 0xC0) == 0x80) continue;
    if (characters == 400) return trimmed.substr(0, i) + "…";
    ++characters;
  }
  return trimmed;
}

std::string runCliBrainSync(const RunCliBrainInput& input, Signal signal) {
  ignoreBrokenPipe();
  checkAborted(signal);
  checkAborted(&hostShutdown());
  if (!isCliKind(input.kind)) throw CliRunError("不支持的本机 CLI。", CliRunError::Stage::setup);
  std::optional<std::string> bin = resolveBin(input.kind);
  if (!bin) throw CliRunError("本机没有找到 " + cliDisplayName(input.kind) + "，请确认已安装，或改用 OpenRouter。");

  std::optional<TempDir> workDir;
  try {
    workDir.emplace();
  } catch (const std::system_error& error) {
    throw CliRunError("没法创建本机 CLI 工作目录：" + osErrorText(error.code().value()), CliRunError::Stage::setup);
  }
  for (const CliFile& file : input.files) {
    if (int code = writeWholeFile(workDir->path() / safeFileName(file.name), file.contents); code != 0) {
      throw CliRunError("没法写入本机 CLI 提示：" + osErrorText(code), CliRunError::Stage::setup);
    }
  }

  SpawnRequest request;
  request.program = *bin;
  request.args = input.args;
  request.workingDirectory = workDir->path().string();
  request.pathValue = augmentedPath();
  request.pipeStdin = input.stdinText.has_value();
  request.withheldVariables.assign(keyVariables.begin(), keyVariables.end());
  request.followTree = true;
  checkAborted(signal);

  // Declared before the watchdog, which refers to it, so it is collected
  // (killed first if still running) only after the watchdog has stopped.
  std::optional<ChildProcess> child;
  try {
    child.emplace(request);
  } catch (const std::system_error& error) {
    throw CliRunError("没法启动本机 CLI：" + osErrorText(error.code().value()), CliRunError::Stage::setup);
  }
  ProcessWatchdog watchdog(*child, input.timeoutMs.value_or(defaultCliTimeoutMs), signal);

  std::string_view stdinText = input.stdinText ? std::string_view(*input.stdinText) : std::string_view();
  // Once the tool itself has ended, what it left running (a detached helper
  // holding the output open) is ended too, and the pipes are read no further.
  StreamExchange streams = exchangeStreams(
      child->takePipes(), stdinText,
      [&] {
        child->noteAdopted();
        return watchdog.fired() || child->hasExited();
      },
      cliOutputLimit);
  if (streams.overLimit) {
    // The tool is ended, with all it started, as the run leaves.
    child->killGroup();
    throw CliRunError(outputOverLimit());
  }
  if (streams.inputErrno != 0) {
    watchdog.finish();
    if (watchdog.cancelled()) throw AbortError();
    if (watchdog.timedOut()) throw CliRunError(timedOutText);
    throw CliRunError("没法把提示交给本机 CLI：" + osErrorText(streams.inputErrno), CliRunError::Stage::setup);
  }
  int status = 0;
  int waitErrno = streams.outputErrno;
  if (waitErrno == 0) {
    try {
      status = child->waitThenEndGroup();
    } catch (const std::system_error& error) {
      waitErrno = error.code().value();
    }
  }
  watchdog.finish();
  if (waitErrno != 0) {
    if (watchdog.cancelled()) throw AbortError();
    throw CliRunError("本机 CLI 没有正常结束：" + osErrorText(waitErrno));
  }
  bool success = exitedWithSuccess(status);
  if (watchdog.cancelled()) throw AbortError();
  if (watchdog.timedOut() && !success) throw CliRunError(timedOutText);

  std::string output = decodeUtf8(std::move(streams.output));
  std::string error = decodeUtf8(std::move(streams.error));
  if (!success) {
    const std::string& detail = isBlank(error) ? output : error;
    throw CliRunError(withClipped("本机 CLI 调用失败。", detail));
  }
  if (input.outputFile) {
    std::optional<std::string> text = readAnswerFile(workDir->path() / safeFileName(*input.outputFile));
    if (text && !isBlank(*text)) return std::move(*text);
  }
  if (!isBlank(output) || isBlank(error)) return output;
  throw CliRunError(withClipped("本机 CLI 没有返回内容。", error));
}

}  // namespace zindra
