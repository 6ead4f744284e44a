# The standard controls, message boxes, dialogs, menu bar, toolbar and accelerators.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_accel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_modal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_msgbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_static.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctl_trackbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell.cpp
)
