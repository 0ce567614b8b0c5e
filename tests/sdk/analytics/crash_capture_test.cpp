#include <gtest/gtest.h>
int placeholderCrash;
