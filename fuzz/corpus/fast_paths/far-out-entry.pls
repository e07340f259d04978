[playlist]
numberofentries=2147483647
file1=a
file2147483647=far
