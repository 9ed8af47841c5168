/*
 * Turns archive text into a list of history entries, or refuses it as a whole. Size, JSON syntax
 * and the outer list are checked in that order, and a failure throws; after that a bad entry only
 * adds to the dropped count. isArchiveEntry decides which entries count, so the reading loop can
 * take their fields without further tests.
 */
#include "history/archive_entries.h"

#include "core/errors.h"

namespace zindra {

namespace {

[[noreturn]] void refuse(const std::string& why) {
  throw ZindraError("history_archive", "历史内容" + why + "，没有采用；历史保持原样。");
}

// JavaScript's truth of a value: a missing brief, null, false, 0 and the
// empty text are false; any object or list is true.
bool isTruthy(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  return true;
}

}  // namespace

bool isArchiveEntry(const Json& entry) {
  if (!entry.is_object()) return false;
  auto savedAt = entry.find("savedAt");
  if (savedAt == entry.end() || !savedAt->is_number()) return false;
  auto session = entry.find("session");
  if (session == entry.end() || !session->is_object()) return false;
  auto id = session->find("id");
  auto keyword = session->find("keyword");
  auto brief = session->find("brief");
  // Each iterator is compared with end() before it is read; `&&` keeps that order.
  return id != session->end() && id->is_string() && keyword != session->end() && keyword->is_string() &&
         brief != session->end() && isTruthy(*brief);
}

ArchiveReading readArchiveEntries(std::string_view text) {
  // Tested before parsing, so an oversized text never costs a parse. The shift turns bytes into
  // the 64 of the message.
  if (text.size() > archiveSizeLimit) refuse("超过 " + std::to_string(archiveSizeLimit >> 20) + " MB");
  Json list;
  try {
    list = parseJson(text);
  } catch (const std::exception&) {
    refuse("不是有效的 JSON");
  }
  if (!list.is_array()) refuse("不是 JSON 列表");
  ArchiveReading reading;
  for (Json& entry : list) {
    if (!isArchiveEntry(entry)) {
      ++reading.dropped;
      continue;
    }
    // Moves the session out rather than copying it; `list` is discarded afterwards.
    reading.entries.push_back(ArchiveEntry{entry["savedAt"].get<double>(), std::move(entry["session"])});
  }
  return reading;
}

}  // namespace zindra
