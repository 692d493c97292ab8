/*
 * Holds one list of script binders and hands it to a BinderRegistry. The list is a macro that
 * takes another macro and applies it to each pair of a name and a function, and it is expanded
 * twice: once to declare the functions, once to add them. A new line therefore gets its
 * declaration and its registration together, and the order of the lines is the order of the Add
 * calls. Each line but the last must end in a backslash, and a "//" comment between them would
 * swallow the lines that follow, because lines are joined before comments are removed.
 */
#include "Kavo/application/BinderRegistry.h"

// The engine's binders in the order in which they run. A binder first runs the binders of its
// base classes (BeginBinder), so the effective order is depth first.
//
// To add a binder: write `void BindXxx()` in the subsystem's binder file and enable its line
// below, at its place in the order. Lines still commented out belong to parts of the engine
// that do not exist yet; leave them where they are. "ConstructorRefusals" stays last: it looks
// over every class registered before it (LuaConstruction.h).
#define KAVO_ENGINE_BINDERS(BINDER)                        \
    BINDER("Game", BindGame)                               \
    BINDER("StringHelpersBinder", BindStringHelpers)       \
    BINDER("Application", BindApplication)                 \
    BINDER("IGame", BindIGame)                             \
    BINDER("Storage", BindStorage)                         \
    BINDER("Model", BindModel)                             \
    BINDER("ModelManager", BindModelManager)               \
    BINDER("RenderSystem", BindRenderSystem)               \
    BINDER("Log", BindLog)                                 \
    BINDER("Localization", BindLocalization)               \
    BINDER("Object", BindObject)                     \
    BINDER("Vector", BindVector)                     \
    BINDER("IntegerVector", BindIntegerVector)       \
    BINDER("Mouse", BindMouse)                             \
    BINDER("AudioManager", BindAudioManager)               \
    BINDER("Profile", BindProfile)                         \
    BINDER("Options", BindOptions)                         \
    BINDER("ProfileManager", BindProfileManager)           \
    BINDER("VideoMode", BindVideoMode)               \
    BINDER("InputSystem", BindInputSystem)          \
    BINDER("Switch", BindSwitch)                     \
    BINDER("Log2Table", BindLog2Table)               \
    BINDER("Math", BindMath)                         \
    BINDER("MathHelpersBinder", BindMathHelpers)     \
    BINDER("Console", BindConsole)                         \
    BINDER("Transform", BindTransform)                     \
    BINDER("Scale", BindScale)                       \
    BINDER("Angle", BindAngle)                       \
    BINDER("Sprite", BindSprite)                           \
    BINDER("SpriteComponent", BindSpriteComponent)         \
    BINDER("Rect", BindRect)                         \
    BINDER("Rectangle", BindRectangle)                     \
    BINDER("Polygon", BindPolygon)                   \
    BINDER("PolygonComponent", BindPolygonComponent)       \
    BINDER("Spatial", BindSpatial)                         \
    BINDER("IComponent", BindIComponent)             \
    BINDER("Trigger", BindTrigger)                         \
    BINDER("Input", BindInput)                             \
    BINDER("Font", BindFont)                               \
    BINDER("Control", BindControl)                         \
    BINDER("Text", BindText)                               \
    BINDER("MemoryPackage", BindMemoryPackage)       \
    BINDER("WebPackage", BindWebPackage)                   \
    BINDER("DataStorage", BindDataStorage)                 \
    BINDER("Package", BindPackage)                         \
    BINDER("IntRect", BindIntRect)                   \
    BINDER("Color", BindColor)                             \
    BINDER("XMLDocument", BindXMLDocument)                 \
    BINDER("Alpha", BindAlpha)                       \
    BINDER("TextureBinder", BindTexture)                   \
    BINDER("Audio", BindAudio)                             \
    BINDER("SpriteAnimation", BindSpriteAnimation)         \
    BINDER("ChildAnimation", BindChildAnimation)           \
    BINDER("KeyChanger", BindKeyChanger)                   \
    BINDER("DataDriven", BindDataDriven)                   \
    BINDER("Script", BindScript)                           \
    BINDER("PipesChanger", BindPipesChanger)               \
    BINDER("ChildControl", BindChildControl)               \
    BINDER("Action", BindAction)                           \
    BINDER("IAction", BindIAction)                         \
    BINDER("RenderClipping", BindRenderClipping)           \
    BINDER("RenderOrder", BindRenderOrder)                 \
    BINDER("Render", BindRender)                           \
    BINDER("Update", BindUpdate)                           \
    BINDER("InputEvent", BindInputEvent)            \
    BINDER("ObjectGrid", BindObjectGrid)                   \
    BINDER("TextBox", BindTextBox)                         \
    BINDER("ListBox", BindListBox)                         \
    BINDER("CellCoord", BindCellCoord)                     \
    BINDER("Board", BindBoard)                             \
    BINDER("ViewportAnchor", BindViewportAnchor)           \
    BINDER("SpatialGrid", BindSpatialGrid)                 \
    BINDER("SpatialGridElement", BindSpatialGridElement)   \
    BINDER("CustomRender", BindCustomRender)               \
    BINDER("CustomUpdate", BindCustomUpdate)               \
    BINDER("TextureAnimation", BindTextureAnimation)       \
    BINDER("Video", BindVideo)                             \
    BINDER("ChildPipesChanger", BindChildPipesChanger) \
    BINDER("ObjectGridCell", BindObjectGridCell)           \
    BINDER("Anchor", BindAnchor)                     \
    BINDER("RenderTexture", BindRenderTexture)             \
    BINDER("IControl", BindIControl)                       \
    BINDER("Temporal", BindTemporal)                       \
    BINDER("IChanger", BindIChanger)                       \
    BINDER("ScriptProxy", BindScriptProxy)                 \
    BINDER("RenderTypes", BindRenderTypes)                 \
    BINDER("Cell", BindCell)                               \
    BINDER("CellDoNothing", BindCellDoNothing)             \
    BINDER("CellJob", BindCellJob)                         \
    BINDER("Chip", BindChip)                               \
    BINDER("Named", BindNamed)                             \
    BINDER("CellProceedMatch", BindCellProceedMatch)       \
    BINDER("IMatchable", BindIMatchable)                   \
    BINDER("CustomInput", BindCustomInput)                 \
    BINDER("Multilayered", BindMultilayered)               \
    BINDER("CellSlideItem", BindCellSlideItem)             \
    BINDER("BonusChip", BindBonusChip)                     \
    BINDER("Chain", BindChain)                             \
    BINDER("Stone", BindStone)                             \
    BINDER("ICellItem", BindICellItem)                     \
    BINDER("ConstructorRefusals", BindConstructorRefusals)

namespace Kavo
{

// Uses only the second argument: BINDER("Game", BindGame) becomes "void BindGame();". The name is
// ignored here, so it need not match the function, as "TextureBinder" with BindTexture shows. The
// semicolon belongs to this macro because the list puts nothing between its entries.
#define KAVO_DECLARE_BINDER(name, function) void function();
// Expanded inside namespace Kavo, so each binder must be defined in that namespace, take no
// arguments and return void. These declarations stand in for a header. A listed function with no
// definition still compiles here and fails only at link time, since RegisterEngineBinders takes
// its address. Keep this outside the anonymous namespace further files could not define into.
KAVO_ENGINE_BINDERS(KAVO_DECLARE_BINDER)
#undef KAVO_DECLARE_BINDER

void RegisterEngineBinders(BinderRegistry& registry)
{
// Uses both arguments: BINDER("Game", BindGame) becomes registry.Add("Game", &BindGame). The macro
// names the parameter "registry" directly, so renaming that parameter means changing this line
// too. Each macro is undefined right after its one use, which keeps the helper names from leaking
// into later code.
#define KAVO_ADD_BINDER(name, function) registry.Add(name, &function);
    // Expands to one Add call for each line of the list, from "Game" at the top to
    // "ConstructorRefusals" at the bottom. Only addresses are passed, so this function itself runs
    // no binder. A line entered twice would pass the first expansion unnoticed, since C++ allows a
    // function to be declared again, but here it would call Add twice with the same name.
    KAVO_ENGINE_BINDERS(KAVO_ADD_BINDER)
#undef KAVO_ADD_BINDER
}

} // namespace Kavo
