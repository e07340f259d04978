; exported by a player
[Playlist]
numberofentries = 3

; first station
file1 = "http://a.example/one"
title1 = "Quoted Title"

file2=http://b.example/two
title2=Second

# not a comment for profile files
file3=http://c.example/three
[other]
file4=http://ignored
