# Warnings stop the build only where it was configured to make them errors
# (QUORVEL_WERROR, which CI turns on): the compile commands of this build
# hold -Werror exactly then.
# Usage: cmake -DCOMMANDS=<compile_commands.json> -DWERROR=<ON|OFF> -P check_werror.cmake
file(READ "${COMMANDS}" commands)
string(FIND "${commands}" "-Werror" at)
if(WERROR AND at EQUAL -1)
    message(FATAL_ERROR "QUORVEL_WERROR is on, but no compile command holds -Werror")
elseif(NOT WERROR AND NOT at EQUAL -1)
    message(FATAL_ERROR "QUORVEL_WERROR is off, but a compile command holds -Werror")
endif()
