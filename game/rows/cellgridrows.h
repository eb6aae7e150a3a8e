// The game window's rows of the cell grids (game/rows/cellgridrows.cpp). The grid is the window
// an item path names; a missing window, one of another class or a cell outside the grid changes
// nothing.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// Colour parts are clamped to 0..1.
void RowCellGridSetCellAlpha(TGame& game, LF50::TString name, unsigned int row, unsigned int column, float alpha);
void RowCellGridSetCellColorRGB(TGame& game, LF50::TString name, unsigned int row, unsigned int column, float r,
                                float g, float b);
// Every cell back to its first colour at the grid's default alpha.
void RowCellGridReset(TGame& game, LF50::TString name);
