# The Windows build's own tests beside the suites (included from tests/CMakeLists.txt).
