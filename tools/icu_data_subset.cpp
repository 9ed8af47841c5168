// Build step: writes ICU's common data package trimmed to the items the
// program uses, so that linking ICU statically carries about 1 MB of data
// instead of all 30 MB.
//
//   zindra_icu_data_subset <libicudata.so> <entry symbol> <items.txt> <out.dat>
//
// The package is read from the platform's shared data library, where it is
// one symbol (icudtNN_dat) whose size the ELF symbol table records. A package
// is a header, then a table of contents: a count, then (name offset, data
// offset) pairs relative to the table, then the names, then the items, each
// aligned to 16 bytes. Lookups search the names in order, so the kept items
// stay in the package's order.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kAlignment = 16;

// The bytes are a view into the loaded library, while the name is a copy.
struct Item {
  std::string name;  // with the package prefix, as stored
  std::string_view bytes;
};

// The library is left open on success, because the returned view points into its mapped memory and
// closing it could unmap the data.
std::string_view packageOf(const char* library, const char* symbol) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(std::string("cannot load ") + library + ": " + dlerror());
  void* address = dlsym(handle, symbol);
  if (!address) throw std::runtime_error(std::string("no symbol ") + symbol + " in " + library);
  Dl_info info{};
  void* found = nullptr;
  // dladdr1 hands back the ELF symbol entry through found. An entry of size 0 gives no length for
  // the view, so it is refused too.
  if (!dladdr1(address, &info, &found, RTLD_DL_SYMENT) || !found ||
      static_cast<const ElfW(Sym)*>(found)->st_size == 0) {
    throw std::runtime_error(std::string("no size recorded for ") + symbol);
  }
  return {static_cast<const char*>(address), static_cast<std::size_t>(static_cast<const ElfW(Sym)*>(found)->st_size)};
}

// Copies the four bytes in the machine's own byte order, as appendU32 writes them. In 16 bytes of
// data, offset 12 is the last one that can be read.
std::uint32_t readU32(std::string_view data, std::size_t at) {
  if (at + 4 > data.size()) throw std::runtime_error("package cut short");
  std::uint32_t value;
  std::memcpy(&value, data.data() + at, 4);
  return value;
}

std::uint16_t headerSizeOf(std::string_view package) {
  if (package.size() < 4 || static_cast<unsigned char>(package[2]) != 0xDA ||
      static_cast<unsigned char>(package[3]) != 0x27) {
    throw std::runtime_error("not an ICU data package");
  }
  std::uint16_t size;
  std::memcpy(&size, package.data(), 2);
  // The table follows the header directly, so a multiple of 16 here keeps items aligned to the
  // table aligned in the whole file as well.
  if (size % kAlignment != 0) throw std::runtime_error("unexpected package header size");
  return size;
}

std::vector<Item> itemsOf(std::string_view package, std::size_t tableAt) {
  const std::string_view table = package.substr(tableAt);
  const std::uint32_t count = readU32(table, 0);
  std::vector<Item> items;
  items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Pairs start after the 4-byte count and take 8 bytes each: for i = 2 the name offset is at 20
    // and the data offset at 24.
    const std::uint32_t nameAt = readU32(table, 4 + 8 * i);
    const std::uint32_t dataAt = readU32(table, 8 + 8 * i);
    // The table stores no lengths, so an item runs to the start of the next one, padding included,
    // and the last runs to the end of the package.
    const std::uint32_t dataEnd = i + 1 < count ? readU32(table, 8 + 8 * (i + 1)) : table.size();
    // Also refuses data offsets that go backwards, which would make the length below wrap around.
    if (nameAt >= table.size() || dataAt > dataEnd || dataEnd > table.size()) {
      throw std::runtime_error("package table of contents out of range");
    }
    items.push_back({std::string(table.data() + nameAt), table.substr(dataAt, dataEnd - dataAt)});
  }
  return items;
}

std::set<std::string> wantedNames(const char* path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);) {
    // The note is cut before trimming, so "a/b.res  # note" leaves "a/b.res" without the spaces.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    // Blank lines and lines with only a note are dropped; an empty name would later be reported as
    // missing. Repeated names collapse in the set.
    if (start != std::string::npos) names.insert(line.substr(start));
  }
  return names;
}

void appendU32(std::string& out, std::uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

void padTo(std::string& out, std::size_t base) {
  while ((out.size() - base) % kAlignment != 0) out.push_back('\0');
}

// The offsets are worked out first and the data is appended afterwards, so both passes must round
// in the same way or the table would point beside the items.
std::string writePackage(std::string_view header, const std::vector<Item>& kept) {
  std::string out(header);
  const std::size_t tableAt = out.size();
  appendU32(out, static_cast<std::uint32_t>(kept.size()));
  // Names begin after the count and the pairs: 4 + 24 = 28 for three items. Each takes one more
  // byte for its closing zero.
  std::size_t nameAt = 4 + 8 * kept.size();
  std::vector<std::uint32_t> nameOffsets;
  for (const Item& item : kept) {
    nameOffsets.push_back(static_cast<std::uint32_t>(nameAt));
    nameAt += item.name.size() + 1;
  }
  std::size_t dataAt = (nameAt + kAlignment - 1) / kAlignment * kAlignment;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    appendU32(out, nameOffsets[i]);
    appendU32(out, static_cast<std::uint32_t>(dataAt));
    // Rounds up to the next multiple of 16: an item of 20 bytes at 64 puts the next one at 96.
    dataAt = (dataAt + kept[i].bytes.size() + kAlignment - 1) / kAlignment * kAlignment;
  }
  for (const Item& item : kept) out.append(item.name).push_back('\0');
  for (const Item& item : kept) {
    // Measured from the table, not the start of the file, as the offsets are. Padding goes before
    // each item, so none follows the last.
    padTo(out, tableAt);
    out.append(item.bytes);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: " << argv[0] << " <libicudata.so> <entry symbol> <items.txt> <out.dat>\n";
    return 2;
  }
  try {
    const std::string_view package = packageOf(argv[1], argv[2]);
    const std::uint16_t headerSize = headerSizeOf(package);
    const std::vector<Item> items = itemsOf(package, headerSize);
    if (items.empty()) throw std::runtime_error("empty package");
    // Everything up to and including the first slash. Without a slash, npos + 1 wraps to 0 and the
    // prefix is empty.
    const std::string prefix = items.front().name.substr(0, items.front().name.find('/') + 1);

    // Starts as all the wanted names and loses each one found, so what remains after the loop is
    // what the package lacks.
    std::set<std::string> missing = wantedNames(argv[3]);
    std::vector<Item> kept;
    for (const Item& item : items) {
      // erase returns 1 only for a name still wanted. Walking the package, not the list, keeps the
      // package's order whatever order the list has.
      if (missing.erase(item.name.substr(prefix.size()))) kept.push_back(item);
    }
    // Checked before the output is opened, so a missing item stops the build step without touching
    // an existing file, and all the missing names are reported together.
    if (!missing.empty()) {
      std::string names;
      for (const std::string& name : missing) names += " " + name;
      throw std::runtime_error("the platform's ICU data lacks:" + names);
    }

    const std::string out = writePackage(package.substr(0, headerSize), kept);
    std::ofstream file(argv[4], std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + argv[4]);
  } catch (const std::exception& error) {
    std::cerr << "icu_data_subset: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
