# The play field's sprite atlas is made from the sprites by the asset
# scripts: a sprite redrawn without remaking the atlas would show its old
# picture in the game.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME assets.atlas_matches_sprites
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/assets/tools/make_atlas.py --check)
endif()
