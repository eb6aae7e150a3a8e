# lf50_proto: the classes of the model-file messages, generated from the .proto files here into
# the build tree (included as "core/proto/<name>.pb.h"). Generated code is not ours to tidy, so
# it is built without the project's warning flags. Included from the top folder: the generator
# names each file by its path from the folder it runs in, and the imports say "core/proto/...".
find_package(Protobuf REQUIRED)
file(GLOB WISP_PROTO_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/proto/*.proto)
list(SORT WISP_PROTO_FILES)
add_library(lf50_proto STATIC ${WISP_PROTO_FILES})
protobuf_generate(TARGET lf50_proto LANGUAGE cpp
  IMPORT_DIRS ${PROJECT_SOURCE_DIR}
  PROTOC_OUT_DIR ${PROJECT_BINARY_DIR}/generated)
target_include_directories(lf50_proto PUBLIC ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(lf50_proto PUBLIC PkgConfig::PROTOBUF_LITE)
set_target_properties(lf50_proto PROPERTIES UNITY_BUILD ${WISP_UNITY_BUILD})
