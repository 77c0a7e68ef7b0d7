# Cross build for i686 Windows (what ships is i686; x86_64 runs the tests under wine64).
set(MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
