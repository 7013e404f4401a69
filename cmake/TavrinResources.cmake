# Embedded data: factory library, default program and panel pictures.
file(GLOB_RECURSE TAVRIN_RESOURCE_FILES CONFIGURE_DEPENDS
    ${TAVRIN_ROOT}/resources/*.bin
    ${TAVRIN_ROOT}/resources/*.png)

juce_add_binary_data(tavrin_resources
    HEADER_NAME TavrinData.h
    NAMESPACE TavrinData
    SOURCES ${TAVRIN_RESOURCE_FILES})
set_target_properties(tavrin_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
