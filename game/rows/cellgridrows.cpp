// The game window's rows of the cell grids.
#include "game/rows/cellgridrows.h"

#include "game/core/tgame.h"
#include "game/minigames/tcellgrid.h"

using namespace LF50;

// Looks up the window an item path names and hands it, null included, to the cell grid helpers
// that make the change. Nothing is tested here, so those helpers have to accept a null or foreign
// window.
void RowCellGridSetCellAlpha(TGame& game, TString name, unsigned int row, unsigned int column, float alpha)
{
    ApplyCellGridAlpha(game.FindItemWindow(name), row, column, alpha);
}

void RowCellGridSetCellColorRGB(TGame& game, TString name, unsigned int row, unsigned int column, float r, float g,
                                float b)
{
    ApplyCellGridColorRGB(game.FindItemWindow(name), row, column, r, g, b);
}

void RowCellGridReset(TGame& game, TString name)
{
    ApplyCellGridReset(game.FindItemWindow(name));
}
