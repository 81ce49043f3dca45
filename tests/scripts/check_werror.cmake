# Warnings stop the build only where it was configured to make them errors
# (QUORVEL_WERROR, which CI turns on): then every compile command of this
# build holds -Werror (our targets all take QUORVEL_WARNINGS; nothing else is
# compiled here), and otherwise none does.
# Usage: cmake -DCOMMANDS=<compile_commands.json> -DWERROR=<ON|OFF> -P check_werror.cmake
file(READ "${COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
    message(FATAL_ERROR "${COMMANDS} lists no compile command")
endif()
math(EXPR last "${count} - 1")
set(without "")
set(with "")
foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    string(JSON command ERROR_VARIABLE no_command GET "${commands}" ${i} command)
    if(no_command)
        # The other form of an entry: its arguments as a list.
        string(JSON command GET "${commands}" ${i} arguments)
    endif()
    # -Werror as a flag of its own, not -Werror=<warning> (as in packagers' flags).
    if(command MATCHES "(^|[ \";])-Werror([ \";]|$)")
        list(APPEND with "${file}")
    else()
        list(APPEND without "${file}")
    endif()
endforeach()
if(WERROR AND without)
    list(JOIN without "\n  " files)
    message(FATAL_ERROR "QUORVEL_WERROR is on, but these files compile without -Werror:\n  ${files}\n"
        "Give their target the warning flags: target_compile_options(<target> PRIVATE \${QUORVEL_WARNINGS}).")
elseif(NOT WERROR AND with)
    list(JOIN with "\n  " files)
    message(FATAL_ERROR "QUORVEL_WERROR is off, but these files compile with -Werror:\n  ${files}\n"
        "Only QUORVEL_WERROR may add -Werror (to QUORVEL_WARNINGS in the top CMakeLists.txt).")
endif()
