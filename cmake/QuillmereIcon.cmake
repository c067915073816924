# The application icon. data/icons holds its drawing as SVG (and a variant
# fitted to the 16-pixel grid); the PNG sizes the icon theme looks for are
# rendered from it at build time with rsvg-convert and installed into hicolor.

set(QUILLMERE_ICON_SIZES 16 24 32 48 64 128 256 512)
# The sizes a window carries in its own icon property (X11 copies every pixel
# of each into the window's properties); docks and menus take the larger ones
# from the icon theme.
set(QUILLMERE_WINDOW_ICON_SIZES 16 24 32 48 64 128)

# Renders the PNGs, installs them with the SVG, and puts the window sizes into
# the resources of <target> under :/icons/hicolor/<size>x<size>/apps/.
function(quillmere_add_application_icon target)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(drawings ${PROJECT_SOURCE_DIR}/data/icons)
  set(theme ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
  set(renderings)
  set(window_renderings)
  foreach(size IN LISTS QUILLMERE_ICON_SIZES)
    # Scaled down, the main drawing's edges fall between pixels at 16 px.
    if(size EQUAL 16)
      set(drawing ${drawings}/quillmere-16.svg)
    else()
      set(drawing ${drawings}/quillmere.svg)
    endif()
    set(folder ${theme}/${size}x${size}/apps)
    set(png ${folder}/${QUILLMERE_APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${drawing}
      DEPENDS ${drawing}
      COMMENT "Rendering the ${size} px application icon"
      VERBATIM)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND renderings ${png})
    if(size IN_LIST QUILLMERE_WINDOW_ICON_SIZES)
      list(APPEND window_renderings ${png})
    endif()
  endforeach()
  add_custom_target(${target}_icons ALL DEPENDS ${renderings})
  add_dependencies(${target} ${target}_icons)
  qt_add_resources(${target} application_icon
    PREFIX /icons
    BASE ${CMAKE_CURRENT_BINARY_DIR}/icons
    FILES ${window_renderings})
  install(FILES ${drawings}/quillmere.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${QUILLMERE_APP_ID}.svg)
endfunction()
