// Moved to tests/support (brivana_test_support, brivana_test_screens); kept while build files still list it.
