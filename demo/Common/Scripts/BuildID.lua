BUILD_ID = "demo"
