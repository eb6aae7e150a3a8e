"""Drawing helpers shared by the image scripts (python3-cairo): imported by the make_*.py scripts
beside it, which Python finds because it runs them from this folder's path."""
import math


def rounded(cr, x, y, width, height, radius):
    """Adds a rectangle with rounded corners to the cairo context's path as a closed sub-path."""
    cr.new_sub_path()
    cr.arc(x + width - radius, y + radius, radius, -math.pi / 2, 0)
    cr.arc(x + width - radius, y + height - radius, radius, 0, math.pi / 2)
    cr.arc(x + radius, y + height - radius, radius, math.pi / 2, math.pi)
    cr.arc(x + radius, y + radius, radius, math.pi, 3 * math.pi / 2)
    cr.close_path()
