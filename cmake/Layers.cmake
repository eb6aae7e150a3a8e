# The layers of the source tree and what each may include: "folder: allowed folders". A folder
# may always include itself; the most specific folder that contains a file is its layer, and a file
# in no layer fails the check. Every row names a folder or a module (a file pair without extension)
# of the tree. A new subsystem adds one line. Checked by the test "Layers" (cmake/CheckLayers.cmake).
set(WISP_LAYERS
  "platform/win32:"
  "platform/d3d9: platform/win32"
  "core/foundation: platform"
  "core/script: core/foundation platform"
  "core/render: core/script core/foundation platform"
  "core/particles: core/script core/foundation platform"
  "core/luaparticlesystem: core/particles core/render core/script core/foundation platform"
  "core/media: core/render core/script core/foundation platform"
  "core/proto:"
  "core/model: core/proto core/render core/script core/foundation platform"
  "core/gui: core/media core/model core/render core/script core/foundation platform"
  "core/app: core platform"
  "game/base: core platform"
  "game/anim: game/base core platform"
  "game/scene: game/anim game/base core platform"
  "game/ui: game/anim game/base core platform"
  "game/minigames: game/scene game/ui game/anim game/base core platform"
  "game/core: game/minigames game/scene game/ui game/anim game/base core platform"
  "game/rows: game/core game/minigames game/scene game/ui game/anim game/base core platform"
  "game/tools: game/rows game/core game/minigames game/scene game/ui game/anim game/base core platform"
  "game/app: game/tools game/rows game/core game/minigames game/scene game/ui game/anim game/base core platform"
  "ScreenSaver: game core platform"
  # The saver's progress storage stands below its controller, which owns it.
  "ScreenSaver/saverprogress: ScreenSaver/saverwindowtree game core platform"
  "tests: tests bench ScreenSaver game core platform"
  "bench: bench tests ScreenSaver game core platform"
  "fuzz: fuzz ScreenSaver game core platform"
)
# The folders that hold the tree's sources.
set(WISP_LAYER_ROOTS platform core game ScreenSaver tests bench fuzz)
