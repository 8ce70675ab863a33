# The folders of a build leave no trace in what it makes: the debug information, and through
# it the build id that stays in the stripped package, then differ only by the sources. The
# build folder is listed last so that it wins where it lies inside the sources.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=./build)
