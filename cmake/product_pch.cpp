// The library that owns the product libraries' precompiled standard headers (see
// vek_product_pch_setup in cmake/Vek.cmake); nothing links it.
