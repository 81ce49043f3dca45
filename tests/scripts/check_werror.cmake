# Warnings stop the build only where it was configured to make them errors
# (QUORVEL_WERROR, which CI turns on): the compile commands of this build
# hold -Werror exactly then.
# Usage: cmake -DCOMMANDS=<compile_commands.json> -DWERROR=<ON|OFF> -P check_werror.cmake
file(READ "${COMMANDS}" commands)
# -Werror as a flag of its own, not -Werror=<warning> (as in packagers' flags).
string(REGEX MATCH "-Werror([ \"]|$)" at "${commands}")
if(WERROR AND NOT at)
    message(FATAL_ERROR "QUORVEL_WERROR is on, but no compile command holds -Werror")
elseif(NOT WERROR AND at)
    message(FATAL_ERROR "QUORVEL_WERROR is off, but a compile command holds -Werror")
endif()
