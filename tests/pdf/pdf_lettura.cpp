// Moved to tests/support (brivana_test_support); kept while build files still list it.
