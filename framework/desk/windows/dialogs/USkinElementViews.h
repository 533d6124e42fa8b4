// The skin elements whose views live in this layer: "progressbar" and "matrix". The skin's view
// builder asks the makers installed here before its own table.
#pragma once

// Installs the makers; programs that link the layer whole get them at load time already.
void installSkinElementViews();
