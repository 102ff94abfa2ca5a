# Cross build of the Windows programs with MinGW-w64 (x86_64), every program linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
# The posix flavour carries std::thread and std::mutex, which GoogleTest's build wants.
find_program(mingw_cxx_posix ${triple}-g++-posix)
if(mingw_cxx_posix)
  set(CMAKE_C_COMPILER ${triple}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
else()
  set(CMAKE_C_COMPILER ${triple}-gcc)
  set(CMAKE_CXX_COMPILER ${triple}-g++)
endif()
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Every program is one self-contained executable: the C and C++ runtimes of the compiler and
# winpthreads are linked in, so that only the system's own DLLs are needed (a Wine prefix
# has no MinGW DLLs). scripts/wine-tests checks the imports of every program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
