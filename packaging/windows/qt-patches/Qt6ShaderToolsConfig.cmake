# qtmultimedia asks for Qt ShaderTools only for its shader compiler, a host tool: Debian's own
# qsb (qt6-shadertools-dev) serves, without a Windows build of the module.
set(Qt6ShaderTools_FOUND FALSE)
set(__qt_ShaderTools_tool_deps "Qt6ShaderToolsTools\;6.4.2")
_qt_internal_find_tool_dependencies("ShaderTools" __qt_ShaderTools_tool_deps)
if(TARGET Qt6::qsb)
    set(Qt6ShaderTools_FOUND TRUE)
endif()
