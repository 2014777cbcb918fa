# Run by `cmake --install`: writes the desktop entries for the prefix installed into, then refreshes the
# desktop's databases of that prefix. A staged install (DESTDIR) leaves the refresh to the package's own triggers.

set(root "$ENV{DESTDIR}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
  set(prefix "${CMAKE_INSTALL_PREFIX}")
else()
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
endif()
set(bindir "${prefix}/${QUILLORY_BINDIR}")
set(datadir "${prefix}/${QUILLORY_DATADIR}")

# One word of an Exec key, quoted. The characters that would need escapes inside the quotes (and a percent
# sign, which the desktop would take for a field code) are refused instead.
function(exec_word path out)
  if(path MATCHES "[\"`$\\\\%\n\t]")
    message(FATAL_ERROR "A desktop entry cannot start a program at ${path}: choose a prefix without \" ` $ \\ or %")
  endif()
  set(${out} "\"${path}\"" PARENT_SCOPE)
endfunction()

exec_word("${bindir}/Quillory" QUILLORY_EXEC)
exec_word("${bindir}/QuilloryAutoLauncher" LAUNCHER_EXEC)

set(applications "${root}${datadir}/applications")
set(autostart "${root}${datadir}/quillory/autostart")
message(STATUS "Installing: ${applications}/com.quillory.Quillory.desktop")
configure_file("${QUILLORY_PACKAGING_DIR}/com.quillory.Quillory.desktop.in"
               "${applications}/com.quillory.Quillory.desktop" @ONLY)
# The entry that "Launch at login" writes for the user, for a package or an administrator to start from.
message(STATUS "Installing: ${autostart}/com.quillory.QuilloryAutoLauncher.desktop")
configure_file("${QUILLORY_PACKAGING_DIR}/com.quillory.QuilloryAutoLauncher.desktop.in"
               "${autostart}/com.quillory.QuilloryAutoLauncher.desktop" @ONLY)

if(root STREQUAL "")
  find_program(update_desktop_database update-desktop-database)
  find_program(update_mime_database update-mime-database)
  if(update_desktop_database)
    execute_process(COMMAND "${update_desktop_database}" -q "${datadir}/applications")
  endif()
  if(update_mime_database)
    execute_process(COMMAND "${update_mime_database}" "${datadir}/mime")
  endif()
endif()
