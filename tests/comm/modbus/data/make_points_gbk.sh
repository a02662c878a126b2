#!/bin/sh
# points_gbk.csv is points_utf8.csv as a Chinese Windows tool would save it.
iconv -f UTF-8 -t GBK points_utf8.csv > points_gbk.csv
