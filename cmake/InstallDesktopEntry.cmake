# Runs at install time: writes the desktop entry with the program's full
# installed path in its Exec line. The path follows the prefix that this
# install uses (`cmake --install build --prefix ~/.local` included), not the
# one the build was configured with; DESTDIR is no part of it.
# Expects QUORVEL_DESKTOP_TEMPLATE, QUORVEL_DESKTOP_STAGE, QUORVEL_BINDIR and
# QUORVEL_APPLICATIONSDIR (relative ones are taken below the prefix).
if(IS_ABSOLUTE "${QUORVEL_BINDIR}")
    set(bindir "${QUORVEL_BINDIR}")
else()
    set(bindir "${CMAKE_INSTALL_PREFIX}/${QUORVEL_BINDIR}")
endif()
set(program "${bindir}/quorvel")
if(program MATCHES "[\n\r\t]")
    message(FATAL_ERROR "a desktop entry cannot name a program whose path holds a line break or tab: ${program}")
endif()
if(program MATCHES [[^[A-Za-z0-9_./+-]+$]])
    set(QUORVEL_DESKTOP_EXEC "${program}")
else()
    # Quoted argument: \ " ` $ get a backslash, then the value's own escaping
    # doubles every backslash; a literal % is written %%.
    string(REPLACE [[\]] [[\\\\]] quoted "${program}")
    string(REPLACE [["]] [[\\"]] quoted "${quoted}")
    string(REPLACE [[`]] [[\\`]] quoted "${quoted}")
    string(REPLACE [[$]] [[\\$]] quoted "${quoted}")
    string(REPLACE [[%]] [[%%]] quoted "${quoted}")
    set(QUORVEL_DESKTOP_EXEC "\"${quoted}\"")
endif()
configure_file("${QUORVEL_DESKTOP_TEMPLATE}" "${QUORVEL_DESKTOP_STAGE}/quorvel.desktop" @ONLY)
if(IS_ABSOLUTE "${QUORVEL_APPLICATIONSDIR}")
    set(appdir "${QUORVEL_APPLICATIONSDIR}")
else()
    set(appdir "${CMAKE_INSTALL_PREFIX}/${QUORVEL_APPLICATIONSDIR}")
endif()
file(INSTALL DESTINATION "${appdir}" TYPE FILE FILES "${QUORVEL_DESKTOP_STAGE}/quorvel.desktop")
