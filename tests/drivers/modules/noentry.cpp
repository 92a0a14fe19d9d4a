// A loadable module without the driver's entry function, for the binding's tests.
extern "C" __attribute__((visibility("default"))) int ombrix_not_a_driver() { return 42; }
