// Loaded by the dynamic linker as an auditor (LD_AUDIT), it makes every search for a library whose
// name holds MOLDRAKE_HIDDEN_LIBRARY fail, so that one run of the game sees a machine without that
// library although it is installed, and no root is needed to take it away.
#include <link.h>

#include <cstdlib>
#include <cstring>

extern "C" {

unsigned int la_version(unsigned int version) {
  return version;
}

char* la_objsearch(const char* name, uintptr_t*, unsigned int) {
  const char* hidden = std::getenv("MOLDRAKE_HIDDEN_LIBRARY");
  if (hidden != nullptr && *hidden != '\0' && std::strstr(name, hidden) != nullptr) return nullptr;
  return const_cast<char*>(name);
}
}
