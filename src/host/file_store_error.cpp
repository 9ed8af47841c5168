/*
 * Turns an error number into a thrown FileStoreError, worded by osErrorText.
 */
#include "host/file_store_error.h"

#include "host/os_error.h"

namespace zindra {

void throwOsError(int errorNumber) { throw FileStoreError(osErrorText(errorNumber)); }

}  // namespace zindra
