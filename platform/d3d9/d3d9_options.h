// Settings of the software device that the layers above pass down before making a device.
#pragma once

// Threads that devices made from now on draw large draws with: 0 takes the number
// from the hardware (one worker less than the cores, besides the calling thread), 1 draws on
// the calling thread alone. The pixels are the same for every count.
void WispD3D9SetDrawThreads(unsigned threads);
unsigned WispD3D9DrawThreads();
