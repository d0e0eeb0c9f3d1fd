// The built-in command table and the quick-reference text.
#include "app/command_table.h"

#include "model/memory.h"

namespace {

// Holds the built-in commands as constant rows of name, flags and parameter summary, along with a
// quick-reference text, and gives read access to both. Callers walk the rows with
// command_ref_count and command_ref_at, or find one by its word with command_ref_find.
// command_point_input uses the latter to read the flags that decide whether a point is converted
// to the UCS. Nothing here changes at run time, so returned pointers stay valid while the program
// runs and must not be freed. The array length comes from kCommandRefCount, which has to be kept
// in step with the rows.
const CommandRef kCommands[kCommandRefCount] = {
    {"WIPEOUT", 5, "Polygon points/Frames/Polyline; masks objects behind"},
    {"WIPEOUTFRAME", 1, "0 hidden; 1 display and plot; 2 display without plot"},
    {"IMAGEATTACH", 5, "Image file/Insertion point/Scale/Rotation"},
    {"LAYERORDER", 0, "Layer/Front/Back"},
    {"MATERIALS", 0, "Layer materials dialog"},
    {"RENDER", 0, "Rendered view"},
    {"RENDERPNG", 0, "Rendered view to PNG file"},
    {"POINT", 5, "Point"},
    {"LINE", 5, "First point/Next point/Close/Undo"},
    {"PLINE", 5, "Start point/Next point/Arc/Width/Close/Undo"},
    {"RECTANG", 5, "First corner/Other corner/Dimensions"},
    {"CIRCLE", 5, "Center/Radius/Diameter/2P/3P"},
    {"ARC", 5, "Start/Second/End; Center"},
    {"ARCCSE", 5, "Center/Start/End"},
    {"ELLIPSE", 5, "Axis endpoints/Center/Other axis"},
    {"POLYGON", 5, "Sides/Center/Inscribed/Circumscribed/Edge"},
    {"TEXT", 5, "Insertion point/Height/Rotation/Text"},
    {"MTEXT", 1, "First corner/Opposite corner/Height/Text"},
    {"SPLINE", 1, "Fit points/Close/Undo"},
    {"LEADER", 1, "Arrow point/Next point/Annotation"},
    {"RAY", 1, "Start point/Through point"},
    {"XLINE", 1, "Point/Through point"},
    {"BPOLY", 1, "Internal point; boundary polyline"},
    {"SOLID", 5, "Corner points"},
    {"3DFACE", 5, "First/Second/Third/Fourth point"},
    {"EXTRUDE", 1, "Profile/Height or Path"},
    {"REVOLVE", 1, "Profile/Axis/Angle"},
    {"SWEEP", 1, "Profile/Path"},
    {"LOFT", 1, "Cross sections in order"},
    {"RULESURF", 1, "First curve/Second curve"},
    {"TABSURF", 1, "Profile/Direction vector"},
    {"REVSURF", 1, "Profile/Axis/Start angle/Included angle"},
    {"EDGESURF", 1, "Four edges"},
    {"PLANESURF", 1, "Corners or Object"},
    {"SURFPATCH", 1, "Closed boundary"},
    {"3DMESH", 1, "M size/N size/Vertices"},
    {"TUBE", 5, "Path/Radius"},
    {"BOX", 5, "Corner/Length/Width/Height"},
    {"SPHERE", 5, "Center/Radius"},
    {"CYLINDER", 5, "Center/Radius/Height"},
    {"CONE", 5, "Center/Base radius/Height"},
    {"WEDGE", 5, "Corner/Length/Width/Height"},
    {"DOME", 5, "Center/Radius"},
    {"DISH", 5, "Center/Radius"},
    {"PYRAMID", 5, "Sides (3..64)/Center/Base radius/Height"},
    {"PYRAMIDFRUSTUM", 5, "Sides/Center/Base radius/Top radius/Height"},
    {"CONEFRUSTUM", 5, "Center/Base radius/Top radius/Height"},
    {"PROPERTIES", 0, "Properties of the selection"},
    {"PRIMITIVES", 0, "3D primitives dialog"},
    {"TORUS", 5, "Center/Radius/Tube radius"},
    {"MOVE", 3, "Selection/Base or Displacement/Second point"},
    {"COPY", 3, "Selection/Base/Mode Single or Multiple/Displacement/Undo/Exit"},
    {"ROTATE3D", 3, "Selection/Axis/Angle"},
    {"ROTATE", 3, "Selection/Base/Angle/Copy/Reference value or two points/New angle or Points"},
    {"SCALE", 3, "Selection/Base/Factor/Copy/Reference"},
    {"MIRROR", 3, "Selection/Axis/Erase source [Yes/No] <No>"},
    {"ERASE", 2, "Selection"},
    {"EXPLODE", 2, "Selection"},
    {"STRETCH", 3, "Crossing selection/Base or Displacement/Second point or Enter uses first as vector"},
    {"ARRAY", 2, "Classic rectangular/polar dialog or R/P console parameters"},
    {"FILLET", 1, "First line or polyline segment/Radius/Trim/Polyline/Multiple/Undo/Second line or segment"},
    {"CHAMFER", 1, "First line/Distance/Angle/Trim/Multiple/Undo/Second line"},
    {"OFFSET", 1, "Distance/Entity/Side"},
    {"DOUBLEOFFSET", 1, "Distance/Entity; both sides, repeating; DOFFSET/OFFSETBOTH"},
    {"TRIM", 1, "Cutting edges/Enter for all/Target portions"},
    {"EXTEND", 1, "Boundary edges/Enter for all/Objects to extend"},
    {"MATCHPROP", 1, "Source object/Destination objects"},
    {"SURFTAB1", 1, "Primitive mesh divisions around axis (3..256)"},
    {"SURFTAB2", 1, "Primitive mesh divisions along profile (2..256)"},
    {"DDEDIT", 0, "Edit text or dimension text"},
    {"HATCH", 2, "Pattern/Scale/Angle; boundary from selection"},
    {"BHATCH", 2, "Boundary hatch dialog"},
    {"BLOCK", 1, "Selection/Name/Base point"},
    {"INSERT", 1, "Name/Insertion point/X scale/Y scale/Angle"},
    {"INSERTDRAWING", 0, "Drawing file as block"},
    {"BLOCKS", 0, "List blocks"},
    {"BLOCKMAN", 0, "Block Manager dialog"},
    {"BLOCKRENAME", 0, "Old name/New name"},
    {"BLOCKDELETE", 0, "Name"},
    {"PURGE", 0, "All/Layouts/Dimstyles/Textstyles/Blocks/Layers; removes unused definitions"},
    {"OPTIONS", 0, "Options dialog"},
    {"LIBRARY", 0, "Block library browser"},
    {"MSPACE", 1, "Viewport"},
    {"PSPACE", 0, "Return to the sheet"},
    {"VPSCALE", 1, "Paper/model factor or factorXP"},
    {"EXPORTPDF", 1, "File name"},
    {"PLOTSTYLE", 0, "Plot Style Manager"},
    {"LAYOUT", 0, "Set/New/Rename/Copy/Delete/List"},
    {"PAGESETUP", 0, "Page Setup dialog"},
    {"MVIEW", 1, "Rectangle/Fit/On/Off/Lock/Scale/Center/Twist/Delete"},
    {"VPORTS", 1, "Viewport layout"},
    {"LAYMCUR", 1, "Object whose layer becomes current"},
    {"LAYER", 0, "New/Set/List/Color/Linetype/Properties/Show/Hide/Lock/Unlock/Rename/Delete"},
    {"STYLE", 0, "Name/Font/Height/Width factor"},
    {"DIMSTYLE", 0, "Name/Set/Dimension Styles dialog"},
    {"LINETYPE", 0, "Load LIN/Set current-layer type"},
    {"LTSCALE", 0, "Global linetype scale"},
    {"ENTLTSCALE", 0, "Positive selected-entity scale (MIRELKAN extension)"},
    {"DIMLINEAR", 5, "First point/Second point/Horizontal/Vertical/Text/Angle/Location"},
    {"DIMARC", 1, "Arc/Location"},
    {"DIMRADIUS", 1, "Circle or arc/Location"},
    {"DIMDIAMETER", 1, "Circle or arc/Location"},
    {"DIMANGULAR", 1, "Arc, circle or two lines/Location"},
    {"DIMORDINATE", 1, "Feature point/Xdatum/Ydatum/Leader end"},
    {"QLEADER", 1, "Arrow point/Next point/Text"},
    {"DIMALIGNED", 5, "First point/Second point/Location"},
    {"DIMHORIZONTAL", 5, "First point/Second point/Location"},
    {"DIMVERTICAL", 5, "First point/Second point/Location"},
    {"DIMBASELINE", 1, "Second extension line origin/Select base"},
    {"DIMCONTINUE", 1, "Second extension line origin/Select base"},
    {"SELECT", 0, "All/Last/Previous/Window/Crossing/Remove/Add"},
    {"DESELECT", 0, "Clear the selection"},
    {"ISOLATE", 1, "Objects whose layers stay visible"},
    {"UNISOLATE", 0, "Restore isolated layers"},
    {"PLAN", 0, "Plan view of the UCS"},
    {"PEDIT", 1, "Select polyline/Multiple/Convert/Close/Open/Join/Width/Edit vertex/Fit/Spline/Decurve/Ltype gen/Reverse/Undo"},
    {"LENGTHEN", 1, "Select curve/DElta/Percent/Total/Angle/DYnamic/Undo"},
    {"LENGTH", 1, "Curve"},
    {"SECTIONPROPS", 1, "Closed boundary/Text insertion"},
    {"DIST", 0, "First point/Second point/Multiple"},
    {"AREA", 1, "Points/Enter or Object/Text insertion/Height"},
    {"UNDO", 0, "Count"},
    {"REDO", 0, "Count"},
    {"COPYCLIP", 0, "Selection to clipboard"},
    {"COPYBASE", 1, "Base point/Selection"},
    {"PASTECLIP", 0, "Insertion point"},
    {"IMPORT", 1, "STL or SVG file"},
    {"EXPORT", 1, "STL or SVG file"},
    {"NEW", 0, "New drawing"},
    {"OPEN", 0, "Drawing file"},
    {"SAVE", 0, "Save to own file"},
    {"SAVEAS", 0, "File name/Format/Version"},
    {"CLOSE", 0, "Close the drawing"},
    {"EXIT", 0, "Close every drawing and quit"},
    {"ZOOM", 0, "Window/Extents/factor"},
    {"PAN", 0, "dx,dy"},
    {"VIEW", 0, "Top/Bottom/Front/Back/Left/Right/SWiso/SEiso/NEiso/NWiso"},
    {"VPOINT", 0, "Azimuth,elevation"},
    {"ORBIT", 0, "Yaw,elevation"},
    {"FULLSCREEN", 0, "Toggle full screen"},
    {"UCS", 0, "World/Top/Front/Right/ZX/YZ/View/Origin/Previous/3point/Z angle"},
    {"GRID", 0, "On/Off/spacing"},
    {"SNAP", 0, "On/Off/spacing"},
    {"OSNAP", 0, "On/Off/All/None/END,MID,CEN,QUAD,INS,INT,PERP,TAN"},
    {"ORTHO", 0, "On/Off"},
    {"AXES", 0, "On/Off"},
    {"WIREFRAME", 0, "Wireframe view"},
    {"HIDE", 0, "Hidden-line view"},
    {"SHADE", 0, "Shaded view"},
    {"SHADEMODE", 0, "Wireframe/Hidden/Shaded/ShadedWithEdges"},
    {"REDRAW", 0, "Redraw the view"},
    {"ALIASES", 0, "Alias file path"},
    {"ALIASEDIT", 0, "Add/Update/Delete/Save/Reload; Format menu"},
    {"HELP", 0, "Command list"},
    {"ABOUT", 0, "Program information"},
};

// The adjacent literals join into one string, so each line but the last needs its own newline, or
// it would run into the next. The text is written by hand and not built from kCommands: a new row
// does not show up here by itself, and PEDIT and FILLET, for example, have rows but are not
// listed. It also carries things that have no row of their own, such as the short forms ACS and
// HA, the coordinate notations and the function keys.
const char kHelpText[] =
    "LINE CIRCLE ARC ARCCSE(ACS) RECTANG PLINE ELLIPSE POLYGON TEXT MTEXT SPLINE RAY XLINE LEADER SOLID BPOLY HATCH(HA) 3DFACE\n"
    "DIMLINEAR DIMHORIZONTAL DIMVERTICAL DIMALIGNED DIMBASELINE DIMCONTINUE\n"
    "DIMARC DIMRADIUS DIMDIAMETER DIMANGULAR DIMORDINATE QLEADER\n"
    "MOVE COPY ROTATE SCALE MIRROR ERASE OFFSET DOUBLEOFFSET(DOFFSET/OFFSETBOTH) TRIM EXTEND STRETCH ARRAY\n"
    "BLOCK INSERT INSERTDRAWING LIBRARY(LIB) EXPLODE BLOCKS SELECT ALL DESELECT MATCHPROP (MA)  LINETYPE LOAD/SET  LTSCALE  ENTLTSCALE\n"
    "UNDO REDO ABOUT\n"
    "LAYER NEW/SET/COLOR/HIDE/SHOW/LOCK/UNLOCK  OPEN SAVE SAVEAS NEW\n"
    "ZOOM Window/Extents/2/.5  PAN dx,dy  GRID ORTHO OSNAP SNAP DIST LENGTH AREA SECTIONPROPS ISOLATE UNISOLATE PLAN\n"
    "OSNAP ALL / END,MID,CEN,QUAD,INS,INT,PERP,TAN\n"
    "BOX SPHERE CYLINDER CONE TORUS TUBE WEDGE DOME DISH\n"
    "PYRAMID PYRAMIDFRUSTUM CONEFRUSTUM PRIMITIVES PROPERTIES\n"
    "EXTRUDE REVOLVE SWEEP LOFT RULESURF TABSURF REVSURF EDGESURF PLANESURF SURFPATCH 3DMESH\n"
    "VIEW TOP/ISO/FRONT/RIGHT  ORBIT yaw,elevation  SHADE HIDE WIREFRAME\n"
    "UCS World/Front/Right/Top/3point/origin  STYLE DIMSTYLE\n"
    "Coordinates: x,y[,z]  @dx,dy  @distance<angle. ENTER ends PLINE.\n"
    "BLOCK: select objects, name, base. INSERT: name, point, X/Y scale, angle.\n"
    "F1 help F2 text F3 osnap F7 grid F8 ortho F9 grid snap. Esc cancels.";

}  // namespace

// Gives the upper bound for a walk with command_ref_at: indices run from 0 to one below this
// value. It is the declared length of the array, not a count of filled rows. A row too many stops
// the build, while a missing one leaves a zero-filled row at the end that a walk would still
// visit.
int command_ref_count()
{
    return kCommandRefCount;
}

// Rows come back in table order, which is grouped by subject and not sorted by name, so a caller
// that wants an alphabetical list has to sort it. Index 0 is WIPEOUT and index 1 WIPEOUTFRAME. The
// result points into the table itself, so two calls with the same index return the same address.
const CommandRef *command_ref_at(int index)
{
    // The index is signed, so both ends need a test. An index equal to the count is already
    // outside and gives null, which lets a caller also loop until null without asking for the
    // count.
    if (index < 0 || index >= kCommandRefCount) return nullptr;
    return &kCommands[index];
}

// Looks a word up by its full name, ignoring case: line finds LINE, but LIN finds nothing. Short
// forms are not resolved here, so DOFFSET gives null although the summary of DOUBLEOFFSET mentions
// it. Some names a running command can carry have no row either, such as ZOOM_WINDOW and
// UCS_ORIGIN, which command_point_input tests for. Callers must therefore check the result before
// they read the flags, as command_point_input does.
const CommandRef *command_ref_find(const char *word)
{
    if (!word) return nullptr;
    // A plain scan from the top, so the order of rows does not affect which command is found as
    // long as names are unique; with two equal names the first would hide the second. Whole names
    // are compared, which is why ROTATE3D can stand before ROTATE and LENGTHEN before LENGTH
    // without catching the shorter word. An unknown word costs a pass over the whole table.
    for (const CommandRef &row : kCommands)
        if (str_compare_nocase(row.name, word) == 0) return &row;
    return nullptr;
}

// Returns the whole text as one string with embedded newlines, so a caller that shows single lines
// has to split it. The storage is static and constant: the pointer may be kept, but not written
// through or freed.
const char *command_help_text()
{
    return kHelpText;
}
