#pragma once
// How long ago the process started, as the kernel counts it, so that the time
// spent loading shared libraries before main() is included.
namespace zindra {

long millisecondsSinceProcessStart();

}  // namespace zindra
