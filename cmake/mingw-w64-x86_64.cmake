# Cross build for Windows x86_64 with Debian's MinGW-w64 (posix threads: std::thread and the
# rest of the C++ library as on Linux). Chain-loaded by Qt's own toolchain file; scripts/windows
# passes both.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER /usr/bin/${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${_triplet}-windres)
set(CMAKE_AR /usr/bin/${_triplet}-ar)
set(CMAKE_RANLIB /usr/bin/${_triplet}-ranlib)
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
