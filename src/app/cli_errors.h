#pragma once
// The command line's refusals in Chinese. CLI11 words its parse errors in
// English; here they are said again for the seller, with the words the
// seller typed kept (cut to 80 characters).
#include <string>
#include <vector>

namespace CLI {
class App;
class Error;
class Validator;
}  // namespace CLI

namespace zindra {

// The line for a parse error, without the program's name.
std::string chineseParseError(const CLI::Error& error);

// Makes `app` print its parse errors as "zindra：{line}" and a pointer to
// --help, in Chinese.
void useChineseParseErrors(CLI::App& app);

// Accepts exactly one of `names`; refuses anything else with
// "{what}只能是 a、b 或 c，收到的是“x”。".
CLI::Validator oneOf(const std::vector<std::string>& names, const std::string& what);

// "a、b 或 c".
std::string alternatives(const std::vector<std::string>& names);

}  // namespace zindra
