# Shared by both mingw-w64 toolchains: the -posix compilers (std::thread and friends) and a
# fully static runtime, so every program and library runs under Wine without extra DLLs.
set(CMAKE_C_COMPILER ${TESSIVO_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSIVO_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSIVO_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TESSIVO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
