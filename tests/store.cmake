# Page store and stored page image codec.
kivaro_add_test(tst_store SOURCES tst_store.cpp LIBS kivaro_store)
kivaro_add_test(tst_pageimage SOURCES tst_pageimage.cpp LIBS kivaro_store)
kivaro_add_test(tst_pagecache SOURCES tst_pagecache.cpp LIBS kivaro_store)
kivaro_add_test(tst_readingstate SOURCES tst_readingstate.cpp LIBS kivaro_store)
