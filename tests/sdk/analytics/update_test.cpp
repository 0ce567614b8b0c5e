#include <gtest/gtest.h>
int placeholderUpdate;
