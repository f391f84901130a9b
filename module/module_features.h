#pragma once
// The module is where the product is put together: it makes the features behind the product's
// commands, one set per band, from the folders that implement them.

#include "toolband/product/product_features.h"

namespace lumexo {

ProductFeatures MakeProductFeatures();

}  // namespace lumexo
