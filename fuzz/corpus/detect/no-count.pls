[playlist]
File1=http://stream.example.org:8000/radio-high.mp3
Title1=Example Radio (high quality)
Length1=-1
File2=http://stream.example.org:8000/radio-low.mp3
Title2=Example Radio (low quality)
Length2=-1
File3=http://backup.example.org/radio.aac
Title3=Example Radio (backup)
Length3=-1
Version=2
